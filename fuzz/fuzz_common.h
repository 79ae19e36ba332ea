// What the fuzz targets share: a clean world for every input, a private folder for the files a
// run writes, and output captured instead of printed.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace orvan::fuzz {

// A fresh engine, hub, resources (the shipped assets) and random seed; logs quiet, the
// preferences in the private folder. Call at the start of every input.
void ResetWorld();
// A folder of this process's own, removed at exit.
const std::string& PrivateDir();

// Collects what a command writes to one stream.
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  std::FILE* file() { return f_; }
  // Closes the stream and returns what was written.
  const std::string& Text();

 private:
  std::FILE* f_ = nullptr;
  char* buf_ = nullptr;
  size_t len_ = 0;
  std::string text_;
};

// Every line of `err` names the file it is about ("FILE: ..."); fails the run otherwise.
void ExpectProblemLines(std::string_view err, std::string_view what);

}  // namespace orvan::fuzz
