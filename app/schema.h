// JSON Schemas of the game's data files, made from the field descriptions the loader reads them
// with (`orvan schema`): one for level scenes, one for templates and catalogues. An editor given
// them checks and completes a level file as it is typed, and refuses what the loader refuses,
// at the same location. What only loading can tell (a reference to an id or a template that
// does not exist) is left to `orvan check`.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace orvan::app {

// {"$schema": ..., "$defs": {...}} for a file holding {"objects": [...]}.
nlohmann::ordered_json SceneSchema();
// For a file holding one object (a template, a catalogue).
nlohmann::ordered_json TemplateSchema();
// Writes scene.schema.json and template.schema.json into `dir` (made if missing); false with
// the reason.
bool WriteSchemas(const std::string& dir, std::string& why);

}  // namespace orvan::app
