/*
 * Draws a frame with OpenGL in three passes: depth seen from the sun, the lit world into a
 * multisampled target, then a resolve with optional blur onto the default framebuffer. The builder
 * supplies the view, instance batches, terrain, line triangles and sprites, and Impl holds the GL
 * objects and caches they are drawn with. Init must succeed with a GL context current before
 * Render does anything, and Shutdown needs that context too. Screen-sized targets, textures and
 * terrain buffers are made on first need and kept between frames. Passes hand GL state to one
 * another, so the order of binds and enables matters.
 */
#include "backends/gl/renderer.h"

#include "backends/gl/gl_api.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "backends/gl/primitives.h"
#include "backends/gl/shader.h"
#include "backends/gl/texture_files.h"
#include "platform/log.h"

namespace plat::gl {

namespace {

// What the lit vertex shaders hand the lit fragment shader.
#define LIT_VARYINGS \
  "out vec3 vNormal;\nout vec4 vColor;\nout vec2 vUV;\nout vec2 vCells;\nout vec4 vLight;\nout float vGlow;\nout vec3 vWorld;\n"

// Shader bodies in the common subset of GLSL 3.30 and GLSL ES 3.00; the header is added per context.
const char* kMeshVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iUV;
layout(location = 9) in vec4 iFlags;
uniform mat4 uViewProj;
uniform mat4 uLightVP;
)" LIT_VARYINGS R"(
void main() {
  mat4 m = mat4(iM0, iM1, iM2, iM3);
  vec4 w = m * vec4(aPos, 1.0);
  vWorld = w.xyz;
  vNormal = transpose(inverse(mat3(m))) * aNormal;
  vColor = iColor;
  vUV = aUV * iUV.zw + iUV.xy;
  vCells = aUV * iUV.zw;
  vGlow = iFlags.x;
  vLight = uLightVP * w;
  gl_Position = uViewProj * w;
}
)";

// Shared by meshes and terrain. uTexMode 0 is plain colour, 1 draws grid lines, 2 multiplies by a
// texture with its alpha, and 3 by a texture's colour alone. For mode 1, g is the distance to the
// nearest whole cell: 2.03 gives fract(2.53) - 0.5 = 0.03, which is inside the line's soft edge.
// Lit() compares nine shadow texels and averages them, so three blocked ones leave 6/9 of the sun.
// Points outside the shadow map count as lit. Glowing surfaces skip the lighting altogether.
const char* kLitFS = R"(
in vec3 vNormal;
in vec4 vColor;
in vec2 vUV;
in vec2 vCells;
in vec4 vLight;
in float vGlow;
in vec3 vWorld;
uniform sampler2D uShadow;
uniform sampler2D uTex;
uniform int uTexMode;
uniform vec3 uSun;
uniform vec3 uEye;
uniform float uShadowTexel;
out vec4 fragColor;
float Lit() {
  vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float bias = 0.0015;
  float sum = 0.0;
  for (int y = -1; y <= 1; ++y)
    for (int x = -1; x <= 1; ++x) {
      float d = texture(uShadow, p.xy + vec2(float(x), float(y)) * uShadowTexel).r;
      sum += (p.z - bias > d) ? 0.0 : 1.0;
    }
  return sum / 9.0;
}
void main() {
  vec4 base = vColor;
  if (uTexMode == 1) {
    vec2 g = abs(fract(vCells + 0.5) - 0.5);
    float edge = min(g.x, g.y);
    float line = 1.0 - smoothstep(0.02, 0.05, edge);
    base.rgb = mix(base.rgb, base.rgb * 0.55, line);
  } else if (uTexMode == 2) {
    base *= texture(uTex, vUV);
  } else if (uTexMode == 3) {
    base.rgb *= texture(uTex, vUV).rgb * 1.12;  // the ground's detail, about as bright as the colour it marks
  }
  vec3 n = normalize(vNormal);
  vec3 sky = vec3(0.42, 0.47, 0.55), ground = vec3(0.26, 0.24, 0.22);
  vec3 ambient = mix(ground, sky, n.y * 0.5 + 0.5);
  float ndl = max(dot(n, uSun), 0.0);
  vec3 v = normalize(uEye - vWorld);
  float shine = pow(max(dot(reflect(-uSun, n), v), 0.0), 24.0) * 0.18;
  float light = Lit();
  vec3 lit = base.rgb * (ambient + vec3(1.0, 0.96, 0.88) * ndl * 0.85 * light) + shine * light;
  if (vGlow > 0.5) lit = base.rgb * 1.1;
  fragColor = vec4(lit, base.a);
}
)";

// The shadow framebuffer has no colour buffer, so this output goes nowhere; depth is written by
// the rasteriser. It is paired with the lit vertex shaders, whose other outputs stay unread.
const char* kDepthFS = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// Positions are already in world space, because Impl::Terrain adds the patch origin, so there is
// no model matrix. Locations 0 to 2 must match the attributes set up there.
const char* kTerrainVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
uniform mat4 uLightVP;
)" LIT_VARYINGS R"(
void main() {
  vWorld = aPos;
  vNormal = aNormal;
  vColor = aColor;
  vUV = aPos.xz * 0.25;  // the ground's detail repeats every four units
  vCells = aPos.xz;
  vGlow = 0.0;
  vLight = uLightVP * vec4(aPos, 1.0);
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// Line triangles arrive in world space and carry their own colour.
const char* kColourVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() {
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";
const char* kColourFS = R"(
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// Spreads a unit quad along the camera's right and up axes, so a sprite faces the viewer.
// iCentre.w is the full width: 2 reaches 1 unit either side of the centre. iTurn.x is in radians
// and turns clockwise on screen: at a quarter turn, corner (1, 0) goes to (0, -1). vCorner stays
// unturned, so the image rotates with the quad.
const char* kSpriteVS = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iCentre;
layout(location = 2) in vec4 iColor;
layout(location = 3) in vec4 iTurn;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
out vec4 vColor;
out vec2 vCorner;
void main() {
  vColor = iColor;
  vCorner = aCorner;
  float c = cos(iTurn.x), s = sin(iTurn.x);
  vec2 turned = vec2(aCorner.x * c + aCorner.y * s, -aCorner.x * s + aCorner.y * c);
  vec3 p = iCentre.xyz + (uRight * turned.x + uUp * turned.y) * (iCentre.w * 0.5);
  gl_Position = uViewProj * vec4(p, 1.0);
}
)";
// uTexMode 0: a soft round dot; 2: the sprite's texture, its top row at the top.
const char* kSpriteFS = R"(
in vec4 vColor;
in vec2 vCorner;
uniform sampler2D uTex;
uniform int uTexMode;
out vec4 fragColor;
void main() {
  vec4 c = vColor;
  if (uTexMode == 2) {
    c *= texture(uTex, vec2(vCorner.x * 0.5 + 0.5, 0.5 - vCorner.y * 0.5));
  } else {
    c.a *= 1.0 - smoothstep(0.35, 1.0, length(vCorner));
  }
  if (c.a <= 0.004) discard;
  fragColor = c;
}
)";

// One triangle covers the screen without a vertex buffer. Vertex ids 0, 1 and 2 give (0, 0), (2,
// 0) and (0, 2), which become clip positions (-1, -1), (3, -1) and (-1, 3); the part outside is
// clipped and vUV runs 0 to 1 across the view.
const char* kPostVS = R"(
out vec2 vUV;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vUV = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";
// A nine-tap Gaussian along uStep (in texels of uImage); uStep 0 copies.
const char* kPostFS = R"(
in vec2 vUV;
uniform sampler2D uImage;
uniform vec2 uStep;
uniform float uDim;
out vec4 fragColor;
void main() {
  vec4 c = texture(uImage, vUV) * 0.2270270270;
  c += (texture(uImage, vUV + uStep * 1.3846153846) + texture(uImage, vUV - uStep * 1.3846153846)) * 0.3162162162;
  c += (texture(uImage, vUV + uStep * 3.2307692308) + texture(uImage, vUV - uStep * 3.2307692308)) * 0.0702702703;
  fragColor = vec4(c.rgb * uDim, 1.0);
}
)";


}  // namespace

// The GL names here are plain integers, so destroying an Impl does not delete the objects behind
// them; Shutdown does that.
struct Renderer::Impl {
  struct Program {
    GLuint id = 0;
    // A location of -1 means the program has no such uniform. GL ignores writes to -1, so one
    // struct and one Build serve programs with different uniforms.
    GLint viewProj = -1, lightVP = -1, shadow = -1, tex = -1, texMode = -1, sun = -1, eye = -1, shadowTexel = -1;
    GLint right = -1, up = -1, image = -1, step = -1, dim = -1;
  };
  struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0, instances = 0;
    GLsizei indexCount = 0;
    size_t capacity = 0;  // instances the buffer holds
  };
  struct GpuTerrain {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    // The heights last uploaded, kept to tell whether the buffers need rebuilding.
    std::vector<float> heights;
  };
  RenderSettings settings;
  std::string header;
  Program mesh, depth, terrain, terrainDepth, colour, sprite, post;
  std::array<GpuMesh, static_cast<size_t>(MeshShape::Count)> meshes;
  // Keyed by the patch key. References into a std::map survive later inserts, so Terrain() can
  // hand them out.
  std::map<uint64_t, GpuTerrain> terrains;
  GLuint lineVao = 0, lineVbo = 0;
  GLuint spriteVao = 0, spriteQuad = 0, spriteVbo = 0;
  GLuint emptyVao = 0;
  GLuint shadowFbo = 0, shadowTex = 0;
  GLuint msFbo = 0, msColour = 0, msDepth = 0;
  // Two single-sample images: the resolve lands in the first, and blur passes read one while
  // writing the other.
  GLuint imageFbo[2] = {0, 0}, imageTex[2] = {0, 0};
  // A single white pixel, bound where there is no texture to use.
  GLuint white = 0;
  TextureFiles files;
  std::map<std::string, GLuint> textures;  // by asset path; 0: none (drawn in plain colour)
  // One instance buffer per batch index. The list grows to the largest batch count met and is
  // reused from frame to frame.
  std::vector<GLuint> batchBuffers;
  // The size the screen targets were built for. Starting at 0 makes the first Render build them.
  int width = 0, height = 0;
  bool ready = false;

  // The header goes in front because GLSL wants #version before anything else. On failure it
  // returns false and leaves the reason to LinkProgram's error.
  bool Build(Program& p, const char* vs, const char* fs, std::string& error) {
    p.id = LinkProgram(header + vs, header + fs, error);
    if (!p.id) return false;
    auto u = [&](const char* n) { return glGetUniformLocation(p.id, n); };
    p.viewProj = u("uViewProj");
    p.lightVP = u("uLightVP");
    p.shadow = u("uShadow");
    p.tex = u("uTex");
    p.texMode = u("uTexMode");
    p.sun = u("uSun");
    p.eye = u("uEye");
    p.shadowTexel = u("uShadowTexel");
    p.right = u("uRight");
    p.up = u("uUp");
    p.image = u("uImage");
    p.step = u("uStep");
    p.dim = u("uDim");
    return true;
  }

  // Records the vertex layout in a vertex array, so drawing needs little more than binding it.
  // Locations 0 to 2 step per vertex and 3 to 9 per instance.
  void MakeMesh(MeshShape shape) {
    MeshData d = MakePrimitive(shape);
    GpuMesh& g = meshes[static_cast<size_t>(shape)];
    glGenVertexArrays(1, &g.vao);
    glBindVertexArray(g.vao);
    glGenBuffers(1, &g.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.vertices.size() * sizeof(MeshVertex)), d.vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(6 * sizeof(float)));
    glGenBuffers(1, &g.ibo);
    // The index buffer binding is stored in the vertex array, so it must be made while g.vao is
    // bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.indices.size() * sizeof(uint16_t)), d.indices.data(), GL_STATIC_DRAW);
    g.indexCount = static_cast<GLsizei>(d.indices.size());
    glGenBuffers(1, &g.instances);
    glBindBuffer(GL_ARRAY_BUFFER, g.instances);
    // Seven vec4s per instance: four matrix columns, then colour, UV rectangle and flags.
    // Attribute 7, the colour, is i = 4 and starts at byte 64. The divisors stay in the vertex
    // array, so drawBatch only has to move the pointers.
    for (int i = 0; i < 7; ++i) {
      glEnableVertexAttribArray(3 + i);
      glVertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(i * 4 * sizeof(float)));
      glVertexAttribDivisor(3 + i, 1);
    }
    glBindVertexArray(0);
  }

  // Rebuilds the screen targets when the size changes and returns at once otherwise, so it can be
  // called each frame.
  void Resize(int w, int h) {
    if (w == width && h == height) return;
    width = w;
    height = h;
    // On the first call there is nothing to delete.
    if (msFbo) {
      glDeleteFramebuffers(1, &msFbo);
      glDeleteRenderbuffers(1, &msColour);
      glDeleteRenderbuffers(1, &msDepth);
      glDeleteFramebuffers(2, imageFbo);
      glDeleteTextures(2, imageTex);
    }
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // Asking for more samples than the driver offers is a GL error, so a setting of 8 with a limit
    // of 4 becomes 4.
    int samples = std::min(settings.msaaSamples, static_cast<int>(maxSamples));
    glGenFramebuffers(1, &msFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, msFbo);
    glGenRenderbuffers(1, &msColour);
    glBindRenderbuffer(GL_RENDERBUFFER, msColour);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColour);
    glGenRenderbuffers(1, &msDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, msDepth);
    // Depth takes the same sample count as colour; a framebuffer with mixed counts would be
    // incomplete.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msDepth);
    glGenFramebuffers(2, imageFbo);
    glGenTextures(2, imageTex);
    for (int i = 0; i < 2; ++i) {
      glBindTexture(GL_TEXTURE_2D, imageTex[i]);
      // The same RGBA8 format and size as the multisampled colour, which OpenGL ES 3.0 demands
      // when a blit resolves samples.
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      // The blur shader samples between texels and counts on linear filtering to blend two of them
      // in one fetch.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glBindFramebuffer(GL_FRAMEBUFFER, imageFbo[i]);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, imageTex[i], 0);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }

  // The GL texture of an asset path, made on first use; 0 when the file gives no image.
  GLuint Texture(const std::string& path) {
    auto it = textures.find(path);
    // A stored 0 is also a hit, so a path that gave no image is not tried again.
    if (it != textures.end()) return it->second;
    GLuint id = 0;
    if (const TextureImage* img = files.Get(path)) {
      glGenTextures(1, &id);
      // This binds on whichever unit is active. Render keeps unit 1 active while drawing the
      // world, so a first upload does not displace the shadow map on unit 0.
      glBindTexture(GL_TEXTURE_2D, id);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img->width, img->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, img->rgba.data());
      // Mipmaps come after the base level is filled, and the minifying filter below needs them for
      // the texture to be complete.
      glGenerateMipmap(GL_TEXTURE_2D);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }
    textures.emplace(path, id);
    return id;
  }

  // Binds what a material's texture names to unit 1 and says how the lit shader uses it: the
  // platform grid is the deck plate (drawn lines without it), any other name an asset path.
  int BindSurface(const std::string& texture) {
    GLuint id = 0;
    int mode = 0;
    if (texture == "grid") {
      id = Texture(kDeckTexture);
      // Without the plate image the shader draws the grid itself. Another name that fails falls
      // back to mode 0, plain colour.
      mode = id ? 2 : 1;
    } else if (!texture.empty()) {
      id = Texture(texture);
      mode = id ? 2 : 0;
    }
    glActiveTexture(GL_TEXTURE1);
    // White stands in when there is no image, so unit 1 does not keep the previous batch's
    // texture.
    glBindTexture(GL_TEXTURE_2D, id ? id : white);
    return mode;
  }

  // Returns the buffers for a patch, rebuilding them when its heights differ from the last upload.
  // Render asks twice a frame, for the shadow pass and the lit pass, and the second call finds
  // unchanged heights and returns early.
  GpuTerrain& Terrain(const TerrainPatch& p) {
    GpuTerrain& g = terrains[p.key];
    if (g.vao && g.heights == p.heights) return g;
    // Changed heights refill the existing buffers; the names are generated once per key.
    if (!g.vao) {
      glGenVertexArrays(1, &g.vao);
      glGenBuffers(1, &g.vbo);
      glGenBuffers(1, &g.ibo);
    }
    g.heights = p.heights;
    // Vertices: position, normal, colour by height and slope (grass low and flat, soil and
    // stone on slopes and heights).
    std::vector<float> v;
    std::vector<uint32_t> idx;
    // Clamping lets the normal below ask for neighbours past the edge, where the border height is
    // repeated.
    auto H = [&](int x, int z) {
      x = std::clamp(x, 0, p.samplesX - 1);
      z = std::clamp(z, 0, p.samplesZ - 1);
      return p.heights[static_cast<size_t>(z) * p.samplesX + x];
    };
    for (int z = 0; z < p.samplesZ; ++z)
      for (int x = 0; x < p.samplesX; ++x) {
        float h = H(x, z);
        // The normal comes from height differences across two cells. With cellX 1, a left
        // neighbour at 0 and a right one at 2 give x = (0 - 2) / 2 = -1, so on ground level along
        // z it leans 45 degrees towards -x.
        Vec3 n = Vec3{(H(x - 1, z) - H(x + 1, z)) / (2 * p.cellX), 1, (H(x, z - 1) - H(x, z + 1)) / (2 * p.cellZ)}.Normalized();
        float slope = 1 - n.y;
        Color grass = PaletteColour("grass"), soil = PaletteColour("soil"), stone = PaletteColour("stone");
        // Soil takes over fully once slope reaches 1/6, about 34 degrees. Stone starts at height
        // 1.5 and is complete at 4.5, so h = 3 is half stone. h is the patch's own height, without
        // the origin.
        float ks = std::clamp(slope * 6, 0.0f, 1.0f), kh = std::clamp((h - 1.5f) / 3, 0.0f, 1.0f);
        Color c{grass.r + (soil.r - grass.r) * ks, grass.g + (soil.g - grass.g) * ks, grass.b + (soil.b - grass.b) * ks, 1};
        // Stone is mixed last, so it covers grass and soil alike on high ground.
        c = {c.r + (stone.r - c.r) * kh, c.g + (stone.g - c.g) * kh, c.b + (stone.b - c.b) * kh, 1};
        // A little unevenness so the ground does not read as plastic.
        float noise = 0.94f + 0.06f * std::sin(static_cast<float>(x) * 1.7f + static_cast<float>(z) * 2.3f);
        Vec3 pos = p.origin + Vec3{static_cast<float>(x) * p.cellX, h, static_cast<float>(z) * p.cellZ};
        // Ten floats per vertex; the stride and offsets given to GL below must follow this order.
        for (float f : {pos.x, pos.y, pos.z, n.x, n.y, n.z, c.r * noise, c.g * noise, c.b * noise, 1.0f}) v.push_back(f);
      }
    for (int z = 0; z + 1 < p.samplesZ; ++z)
      for (int x = 0; x + 1 < p.samplesX; ++x) {
        // a and b are neighbours along x, and c and d lie one row further. With samplesX 4, x = 2
        // and z = 1 give 6, 7, 10 and 11. Indices are 32-bit because a patch of 257 by 257 samples
        // already passes the 16-bit range.
        uint32_t a = static_cast<uint32_t>(z * p.samplesX + x), b = a + 1, c = a + static_cast<uint32_t>(p.samplesX), d = c + 1;
        for (uint32_t k : {a, c, b, b, c, d}) idx.push_back(k);
      }
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 10 * sizeof(float), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 10 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 10 * sizeof(float), reinterpret_cast<void*>(6 * sizeof(float)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(), GL_STATIC_DRAW);
    g.indexCount = static_cast<GLsizei>(idx.size());
    glBindVertexArray(0);
    return g;
  }
};

// Makes no GL objects; those wait for Init, when a context must be current.
Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, as unique_ptr needs. It does not call Shutdown, so the
// owner has to do that while the context is alive.
Renderer::~Renderer() = default;

// Returns false with a reason in error if a shader or the shadow framebuffer fails. ready then
// stays false, and Render returns without drawing.
bool Renderer::Init(const RenderSettings& settings, std::string& error) {
  Impl& r = *impl_;
  r.settings = settings;
  builder_.SetPalette(settings.palette);
  // Must be set before the first Build. OpenGL ES fragment shaders have no default float
  // precision, so that header names one.
  r.header = settings.gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
  // The chain stops at the first failure, so error speaks of that program. The two depth programs
  // reuse the lit vertex shaders, which keeps shadow geometry the same as what is seen.
  if (!r.Build(r.mesh, kMeshVS, kLitFS, error) || !r.Build(r.depth, kMeshVS, kDepthFS, error) ||
      !r.Build(r.terrain, kTerrainVS, kLitFS, error) || !r.Build(r.terrainDepth, kTerrainVS, kDepthFS, error) ||
      !r.Build(r.colour, kColourVS, kColourFS, error) || !r.Build(r.sprite, kSpriteVS, kSpriteFS, error) ||
      !r.Build(r.post, kPostVS, kPostFS, error)) {
    error = "the renderer's shaders did not build: " + error;
    return false;
  }
  for (int s = 0; s < static_cast<int>(MeshShape::Count); ++s) r.MakeMesh(static_cast<MeshShape>(s));

  glGenVertexArrays(1, &r.lineVao);
  glBindVertexArray(r.lineVao);
  glGenBuffers(1, &r.lineVbo);
  // glVertexAttribPointer remembers the buffer bound at this moment. Render later refills this
  // same buffer, so the layout set here stays valid.
  glBindBuffer(GL_ARRAY_BUFFER, r.lineVbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ColourVertex), reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ColourVertex), reinterpret_cast<void*>(3 * sizeof(float)));

  glGenVertexArrays(1, &r.spriteVao);
  glBindVertexArray(r.spriteVao);
  // Two triangles spanning -1 to 1, matching the six vertices Render draws per sprite.
  const float corners[] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
  glGenBuffers(1, &r.spriteQuad);
  glBindBuffer(GL_ARRAY_BUFFER, r.spriteQuad);
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), reinterpret_cast<void*>(0));
  glGenBuffers(1, &r.spriteVbo);
  // Three vec4s per sprite: centre with size, colour, and turn. The divisors advance them once per
  // sprite while the corners repeat.
  glBindBuffer(GL_ARRAY_BUFFER, r.spriteVbo);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(Sprite), reinterpret_cast<void*>(0));
  glVertexAttribDivisor(1, 1);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Sprite), reinterpret_cast<void*>(4 * sizeof(float)));
  glVertexAttribDivisor(2, 1);
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(Sprite), reinterpret_cast<void*>(8 * sizeof(float)));
  glVertexAttribDivisor(3, 1);
  // The post pass reads no attributes, but a core profile still wants a vertex array bound to
  // draw.
  glGenVertexArrays(1, &r.emptyVao);
  glBindVertexArray(0);

  glGenTextures(1, &r.shadowTex);
  glBindTexture(GL_TEXTURE_2D, r.shadowTex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, settings.shadowMapSize, settings.shadowMapSize, 0, GL_DEPTH_COMPONENT,
               GL_UNSIGNED_INT, nullptr);
  // Depth is fetched as a plain value, and OpenGL ES 3.0 does not allow linear filtering for that.
  // The shader softens edges by averaging its own comparisons.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenFramebuffers(1, &r.shadowFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, r.shadowFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, r.shadowTex, 0);
  GLenum none = GL_NONE;
  // There is no colour attachment, so drawing and reading colour are both turned off for this
  // framebuffer.
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    error = "the shadow map framebuffer is incomplete";
    return false;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);

  const uint8_t whitePixel[4] = {255, 255, 255, 255};
  glGenTextures(1, &r.white);
  glBindTexture(GL_TEXTURE_2D, r.white);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, whitePixel);
  // The default minifying filter expects mipmaps, and without them this texture would count as
  // incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // Set last, so an early return above leaves the renderer marked as not ready.
  r.ready = true;
  return true;
}

// The context must still be current. A second call does nothing, because ready is cleared at the
// end.
void Renderer::Shutdown() {
  Impl& r = *impl_;
  if (!r.ready) return;
  for (auto& m : r.meshes) {
    glDeleteVertexArrays(1, &m.vao);
    GLuint b[3] = {m.vbo, m.ibo, m.instances};
    glDeleteBuffers(3, b);
  }
  for (auto& [k, t] : r.terrains) {
    glDeleteVertexArrays(1, &t.vao);
    GLuint b[2] = {t.vbo, t.ibo};
    glDeleteBuffers(2, b);
  }
  r.terrains.clear();
  if (!r.batchBuffers.empty()) glDeleteBuffers(static_cast<GLsizei>(r.batchBuffers.size()), r.batchBuffers.data());
  r.batchBuffers.clear();
  for (auto* p : {&r.mesh, &r.depth, &r.terrain, &r.terrainDepth, &r.colour, &r.sprite, &r.post}) glDeleteProgram(p->id);
  GLuint vaos[3] = {r.lineVao, r.spriteVao, r.emptyVao};
  glDeleteVertexArrays(3, vaos);
  GLuint bufs[3] = {r.lineVbo, r.spriteQuad, r.spriteVbo};
  glDeleteBuffers(3, bufs);
  glDeleteFramebuffers(1, &r.shadowFbo);
  glDeleteTextures(1, &r.shadowTex);
  glDeleteTextures(1, &r.white);
  for (auto& [path, id] : r.textures)
    if (id) glDeleteTextures(1, &id);
  r.textures.clear();
  // The screen targets exist only if a frame was rendered, since Resize makes them.
  if (r.msFbo) {
    glDeleteFramebuffers(1, &r.msFbo);
    glDeleteRenderbuffers(1, &r.msColour);
    glDeleteRenderbuffers(1, &r.msDepth);
    glDeleteFramebuffers(2, r.imageFbo);
    glDeleteTextures(2, r.imageTex);
  }
  r.ready = false;
}

// Draws one frame to the default framebuffer. With no successful Init or an empty size it returns
// early, with the stats already reset to their defaults.
void Renderer::Render(int w, int h) {
  Impl& r = *impl_;
  stats_ = {};
  if (!r.ready || w <= 0 || h <= 0) return;
  // Build comes first: the view, batches, terrain and sprites read below are its results for this
  // size.
  builder_.Build(w, h);
  r.Resize(w, h);
  const FrameView& view = builder_.view();
  int calls = 0;

  // Instances go up once per batch, each batch into a buffer of its own; a draw points the
  // primitive's vertex array at that buffer.
  const auto& batches = builder_.batches();
  while (r.batchBuffers.size() < batches.size()) {
    GLuint b = 0;
    glGenBuffers(1, &b);
    r.batchBuffers.push_back(b);
  }
  for (size_t i = 0; i < batches.size(); ++i) {
    glBindBuffer(GL_ARRAY_BUFFER, r.batchBuffers[i]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batches[i]->instances.size() * sizeof(Instance)),
                 batches[i]->instances.data(), GL_STREAM_DRAW);
  }
  // Expects the caller to have a program in use. The pointers are set again after binding the
  // batch's buffer, because a pointer keeps the buffer that was bound when it was set, and batches
  // of one shape share a vertex array.
  auto drawBatch = [&](size_t i) {
    const Batch& b = *batches[i];
    Impl::GpuMesh& g = r.meshes[static_cast<size_t>(b.shape)];
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, r.batchBuffers[i]);
    for (int k = 0; k < 7; ++k)
      glVertexAttribPointer(3 + k, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(k * 4 * sizeof(float)));
    glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_SHORT, nullptr, static_cast<GLsizei>(b.instances.size()));
  };

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // Both sides of a face are drawn. Flat quads stay visible from below, and the two ends of a
  // cylinder may share one winding.
  glDisable(GL_CULL_FACE);

  // 1. The sun's depth.
  glBindFramebuffer(GL_FRAMEBUFFER, r.shadowFbo);
  glViewport(0, 0, r.settings.shadowMapSize, r.settings.shadowMapSize);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes stored depth slightly away from the sun, on top of the shader's own bias, so lit
  // surfaces do not shadow themselves.
  glPolygonOffset(1.5f, 2.0f);
  glUseProgram(r.terrainDepth.id);
  // The depth programs get the sun's matrix in the place of the camera's.
  glUniformMatrix4fv(r.terrainDepth.viewProj, 1, GL_FALSE, view.lightViewProjection.m);
  for (const TerrainPatch& p : builder_.terrain()) {
    Impl::GpuTerrain& t = r.Terrain(p);
    glBindVertexArray(t.vao);
    glDrawElements(GL_TRIANGLES, t.indexCount, GL_UNSIGNED_INT, nullptr);
    ++calls;
  }
  glUseProgram(r.depth.id);
  glUniformMatrix4fv(r.depth.viewProj, 1, GL_FALSE, view.lightViewProjection.m);
  for (size_t i = 0; i < batches.size(); ++i) {
    // Transparent batches cast no shadow.
    if (batches[i]->transparent) continue;
    drawBatch(i);
    ++calls;
  }
  // Switched off so that the world pass draws at true depth.
  glDisable(GL_POLYGON_OFFSET_FILL);

  // 2. The world, multisampled.
  glBindFramebuffer(GL_FRAMEBUFFER, r.msFbo);
  glViewport(0, 0, w, h);
  // This is the background, and the whole picture when the view is not present.
  glClearColor(0.50f, 0.62f, 0.72f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (view.present) {
    // Sets what both lit programs need. Uniforms belong to a program, so it runs once for the
    // terrain and once for the meshes.
    auto lit = [&](const Impl::Program& p) {
      glUseProgram(p.id);
      glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, view.viewProjection.m);
      glUniformMatrix4fv(p.lightVP, 1, GL_FALSE, view.lightViewProjection.m);
      glUniform3f(p.sun, view.sunDirection.x, view.sunDirection.y, view.sunDirection.z);
      glUniform3f(p.eye, view.eye.x, view.eye.y, view.eye.z);
      // One texel in texture coordinates: a map of 2048 gives about 0.00049.
      glUniform1f(p.shadowTexel, 1.0f / static_cast<float>(r.settings.shadowMapSize));
      glUniform1i(p.shadow, 0);
      glUniform1i(p.tex, 1);
      glUniform1i(p.texMode, 0);
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, r.shadowTex);
      // Unit 1 is left active on purpose: Texture() and the later binds in this pass work on it,
      // while the shadow map stays on unit 0.
      glActiveTexture(GL_TEXTURE1);
      glBindTexture(GL_TEXTURE_2D, r.white);
    };
    lit(r.terrain);
    // Without a ground image the terrain keeps mode 0 and its vertex colours.
    if (GLuint ground = r.Texture(kGroundTexture)) {
      glUniform1i(r.terrain.texMode, 3);
      glActiveTexture(GL_TEXTURE1);
      glBindTexture(GL_TEXTURE_2D, ground);
    }
    for (const TerrainPatch& p : builder_.terrain()) {
      Impl::GpuTerrain& t = r.Terrain(p);
      glBindVertexArray(t.vao);
      glDrawElements(GL_TRIANGLES, t.indexCount, GL_UNSIGNED_INT, nullptr);
      ++calls;
    }
    lit(r.mesh);
    for (size_t i = 0; i < batches.size(); ++i) {
      // Nothing in the loop turns blending back off, so batches after the first transparent one
      // also blend and leave depth unwritten. Opaque batches therefore have to come first in the
      // list.
      if (batches[i]->transparent) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
      }
      glUniform1i(r.mesh.texMode, r.BindSurface(batches[i]->texture));
      drawBatch(i);
      ++calls;
    }
    // Set again here because the loop may have met no transparent batch. Lines and sprites are
    // tested against the world's depth but do not write their own.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    const auto& lines = builder_.lineTriangles();
    if (!lines.empty()) {
      glUseProgram(r.colour.id);
      glUniformMatrix4fv(r.colour.viewProj, 1, GL_FALSE, view.viewProjection.m);
      glBindVertexArray(r.lineVao);
      glBindBuffer(GL_ARRAY_BUFFER, r.lineVbo);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(lines.size() * sizeof(ColourVertex)), lines.data(), GL_STREAM_DRAW);
      glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(lines.size()));
      ++calls;
    }
    const auto& sprites = builder_.sprites();
    if (!sprites.empty()) {
      glUseProgram(r.sprite.id);
      glUniformMatrix4fv(r.sprite.viewProj, 1, GL_FALSE, view.viewProjection.m);
      // The camera's axes in world space, which the sprite shader spreads its corners along.
      Vec3 right = view.rotation * Vec3::Right(), up = view.rotation * Vec3::Up();
      glUniform3f(r.sprite.right, right.x, right.y, right.z);
      glUniform3f(r.sprite.up, up.x, up.y, up.z);
      glBindVertexArray(r.spriteVao);
      glBindBuffer(GL_ARRAY_BUFFER, r.spriteVbo);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sprites.size() * sizeof(Sprite)), sprites.data(), GL_STREAM_DRAW);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glUniform1i(r.sprite.tex, 1);
      for (const SpriteRun& run : builder_.spriteRuns()) {
        // A run without a texture, or whose image is missing, is drawn as soft round dots.
        GLuint id = run.texture.empty() ? 0 : r.Texture(run.texture);
        glUniform1i(r.sprite.texMode, id ? 2 : 0);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, id ? id : r.white);
        // The run's instances start at its first sprite.
        for (int k = 0; k < 3; ++k)
          glVertexAttribPointer(1 + k, 4, GL_FLOAT, GL_FALSE, sizeof(Sprite),
                                reinterpret_cast<void*>(run.first * sizeof(Sprite) + k * 4 * sizeof(float)));
        // OpenGL 3.3 and ES 3.0 have no draw call with a first instance, which is why the pointers
        // are moved for each run instead.
        glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(run.count));
        ++calls;
      }
    }
    // glClear obeys the depth mask, so leaving it off would stop the next frame from clearing its
    // shadow and world depth.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }

  // 3. Resolve, blur behind menus, show.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, r.msFbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, r.imageFbo[0]);
  // Copying from a multisampled to a single-sample framebuffer averages the samples; the two
  // rectangles must be the same size.
  glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glDisable(GL_DEPTH_TEST);
  glUseProgram(r.post.id);
  glUniform1i(r.post.image, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(r.emptyVao);
  // The index of the image holding the latest result.
  int src = 0;
  float blur = std::min(view.blur, 8.0f);
  if (blur > 0) {
    // Two separable passes per step of size; the view also dims a little as it blurs.
    int rounds = std::max(1, static_cast<int>(std::ceil(blur)));
    float stepSize = blur / static_cast<float>(rounds) * 1.5f;
    for (int i = 0; i < rounds; ++i)
      for (int axis = 0; axis < 2; ++axis) {
        // Reads one image and writes the other, since sampling the texture being drawn to is
        // undefined.
        glBindFramebuffer(GL_FRAMEBUFFER, r.imageFbo[1 - src]);
        glBindTexture(GL_TEXTURE_2D, r.imageTex[src]);
        // Texels become texture coordinates: the first pass runs along the width, the second along
        // the height.
        glUniform2f(r.post.step, axis == 0 ? stepSize / static_cast<float>(w) : 0, axis == 1 ? stepSize / static_cast<float>(h) : 0);
        glUniform1f(r.post.dim, 1);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++calls;
        src = 1 - src;
      }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, w, h);
  glBindTexture(GL_TEXTURE_2D, r.imageTex[src]);
  // With no step, the five fetches read the same point and their weights add up to 1, so this is a
  // plain copy.
  glUniform2f(r.post.step, 0, 0);
  // A blur of 1 dims to 0.92, and from 2 upwards it stays at 0.84.
  glUniform1f(r.post.dim, 1.0f - 0.08f * std::min(blur, 2.0f));
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++calls;
  glBindVertexArray(0);

  // Runs after the post pass, straight onto the default framebuffer, so it is neither blurred nor
  // dimmed. Its draws are not in the call count.
  if (overlay_) overlay_(w, h);

  stats_.drawCalls = calls;
  stats_.instances = builder_.InstanceCount();
  stats_.batches = static_cast<int>(builder_.batches().size());
}

// Reads the default framebuffer as RGBA with the top row first. Call it after Render and before
// the buffers are swapped, as the back buffer's contents are undefined afterwards.
bool Renderer::ReadPixels(int w, int h, std::vector<uint8_t>& rgba) const {
  if (!impl_->ready || w <= 0 || h <= 0) return false;
  rgba.assign(static_cast<size_t>(w) * h * 4, 0);
  std::vector<uint8_t> raw(rgba.size());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  const size_t row = static_cast<size_t>(w) * 4;
  // GL returns the bottom row first, so rows are flipped: with h = 3, output row 0 comes from raw
  // row 2.
  for (int y = 0; y < h; ++y) std::memcpy(&rgba[static_cast<size_t>(y) * row], &raw[static_cast<size_t>(h - 1 - y) * row], row);
  // Alpha is forced to opaque, whatever the framebuffer held.
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  return glGetError() == GL_NO_ERROR;
}

// glGetString gives null when it fails, for instance without a current context; that part then
// reads "?".
std::string Renderer::glInfo() const {
  auto s = [](GLenum e) {
    const GLubyte* p = glGetString(e);
    return p ? std::string(reinterpret_cast<const char*>(p)) : std::string("?");
  };
  return s(GL_RENDERER) + ", " + s(GL_VERSION);
}

}  // namespace plat::gl
