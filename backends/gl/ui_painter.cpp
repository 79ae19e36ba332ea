/*
 * Uploads the triangles UiBuilder gathers and blends them over the bound framebuffer. Init makes
 * the program, vertex layout and atlas texture once; Draw rebuilds the vertices, grows the buffer
 * if they no longer fit and draws. The ready flag is set at the end of Init, and without it Draw
 * and Shutdown make no GL calls. The destructor frees no GL objects, so Shutdown must run first,
 * with the context current.
 */
#include "backends/gl/ui_painter.h"

#include "backends/gl/gl_api.h"

#include "backends/gl/shader.h"
#include "platform/font.h"

namespace plat::gl {

namespace {
// Maps pixels to clip space: with uSize.x 1280, x 0 becomes -1, 640 becomes 0 and 1280 becomes 1.
// Init puts the version line in front.
const char* kVS = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform vec2 uSize;
out vec2 vUV;
out vec4 vColor;
void main() {
  vUV = aUV;
  vColor = aColor;
  gl_Position = vec4(aPos / uSize * 2.0 - 1.0, 0.0, 1.0);
}
)";
// The atlas's single channel is coverage and scales alpha alone; the colour comes from the vertex.
const char* kFS = R"(
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uAtlas;
out vec4 fragColor;
void main() {
  fragColor = vec4(vColor.rgb, vColor.a * texture(uAtlas, vUV).r);
}
)";

}  // namespace

struct UiPainter::Impl {
  GLuint program = 0, vao = 0, vbo = 0, atlas = 0;
  GLint size = -1, sampler = -1;
  size_t capacity = 0;
  bool ready = false;
};

UiPainter::UiPainter() : impl_(std::make_unique<Impl>()) {}
UiPainter::~UiPainter() = default;

bool UiPainter::Init(bool gles, std::string& error) {
  Impl& r = *impl_;
  // High precision on phones too: pixel positions across a large screen need it, and the
  // interface then looks the same on every GL.
  const std::string header = gles ? "#version 300 es\nprecision highp float;\n" : "#version 330 core\n";
  r.program = LinkProgram(header + kVS, header + kFS, error);
  if (!r.program) {
    error = "interface shader: " + error;
    return false;
  }
  r.size = glGetUniformLocation(r.program, "uSize");
  r.sampler = glGetUniformLocation(r.program, "uAtlas");
  glGenVertexArrays(1, &r.vao);
  glBindVertexArray(r.vao);
  glGenBuffers(1, &r.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, r.vbo);
  glEnableVertexAttribArray(0);
  // Stride and offsets mirror UiVertex (2 + 2 + 4 floats), so a change to that struct must be made
  // here too. Each call also captures the buffer bound at that moment.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(2 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(4 * sizeof(float)));
  glBindVertexArray(0);

  const Font& font = Font::Default();
  glGenTextures(1, &r.atlas);
  glBindTexture(GL_TEXTURE_2D, r.atlas);
  // Rows of one-byte pixels are read without padding; the default alignment of 4 would skew an
  // atlas whose width is not a multiple of 4.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font.atlasWidth(), font.atlasHeight(), 0, GL_RED, GL_UNSIGNED_BYTE,
               font.atlas().data());
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  r.ready = true;
  return true;
}

void UiPainter::Shutdown() {
  Impl& r = *impl_;
  if (!r.ready) return;
  glDeleteProgram(r.program);
  glDeleteBuffers(1, &r.vbo);
  glDeleteVertexArrays(1, &r.vao);
  glDeleteTextures(1, &r.atlas);
  // Zeroed names and a cleared ready flag make a second Shutdown do nothing.
  r = Impl{};
}

void UiPainter::Draw(int w, int h, float pixelScale) {
  Impl& r = *impl_;
  // Runs before the ready test, so builder() holds the current interface even when nothing can be
  // drawn.
  builder_.Build(pixelScale);
  const auto& verts = builder_.vertices();
  if (!r.ready || verts.empty()) return;
  glViewport(0, 0, w, h);
  glDisable(GL_DEPTH_TEST);
  // Quads wind counter-clockwise and radial fans clockwise, so culling would drop one or the
  // other.
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha has its own factors so that an opaque target stays opaque: half-transparent over 1 gives
  // 0.5 + 1 * 0.5 = 1, where the colour factors would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(r.program);
  glUniform2f(r.size, static_cast<float>(w), static_cast<float>(h));
  glUniform1i(r.sampler, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, r.atlas);
  glBindVertexArray(r.vao);
  glBindBuffer(GL_ARRAY_BUFFER, r.vbo);
  const size_t bytes = verts.size() * sizeof(UiVertex);
  if (bytes > r.capacity) {
    // Reserves twice the need, so a slowly growing interface seldom reallocates: one quad is 6 *
    // 32 = 192 bytes and reserves 384.
    r.capacity = bytes * 2;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(r.capacity), nullptr, GL_DYNAMIC_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), verts.data());
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(verts.size()));
  glBindVertexArray(0);
  // Depth testing and culling stay off; whatever draws next must set them itself.
  glDisable(GL_BLEND);
}

}  // namespace plat::gl
