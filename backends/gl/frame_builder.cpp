/*
 * Turns the scene into flat lists a renderer can upload: instances, ribbon triangles, sprites and
 * terrain patches. Build clears the lists of the last frame, sets up the camera view, then runs
 * the Add methods and FitShadow. The view comes first because culling, ribbons and sprite angles
 * read it, and FitShadow comes after the terrain and meshes because they widen the bounds it uses.
 * The lists live in members that the next Build overwrites, so references and pointers taken from
 * the accessors hold for one frame.
 */
#include "backends/gl/frame_builder.h"

#include <algorithm>
#include <cmath>

#include "platform/backend.h"
#include "platform/engine.h"
#include "platform/colliders.h"
#include "platform/physics_draw.h"

namespace plat::gl {

namespace {

constexpr int kTerrainLayer = 26;

void Put(Instance& in, const Mat4& m, Color c, const Material& mat, bool glow) {
  std::copy(m.m, m.m + 16, in.model);
  in.color[0] = c.r;
  in.color[1] = c.g;
  in.color[2] = c.b;
  in.color[3] = c.a;
  in.uv[0] = mat.textureOffset.x;
  in.uv[1] = mat.textureOffset.y;
  in.uv[2] = mat.textureScale.x;
  in.uv[3] = mat.textureScale.y;
  in.glow = glow ? 1.0f : 0.0f;
  in.pad[0] = in.pad[1] = in.pad[2] = 0;
}

void Recolour(const std::array<float, 9>& m, Color& c) {
  float rgb[3] = {c.r, c.g, c.b};
  ApplyPalette(m, rgb);
  c = {rgb[0], rgb[1], rgb[2], c.a};
}

Color Mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Whether a sphere may be on screen (a loose test in clip space).
bool MaybeVisible(const Mat4& vp, Vec3 c, float radius) {
  float x = vp.at(0, 0) * c.x + vp.at(0, 1) * c.y + vp.at(0, 2) * c.z + vp.at(0, 3);
  float y = vp.at(1, 0) * c.x + vp.at(1, 1) * c.y + vp.at(1, 2) * c.z + vp.at(1, 3);
  float w = vp.at(3, 0) * c.x + vp.at(3, 1) * c.y + vp.at(3, 2) * c.z + vp.at(3, 3);
  float margin = radius * 2.5f + 0.05f * std::fabs(w);
  if (w < -radius) return false;
  return x >= -w - margin && x <= w + margin && y >= -w - margin && y <= w + margin;
}

struct TerrainCollect : DebugDraw {
  std::vector<TerrainPatch>* out;
  void HeightField(const Collider& c, Vec3 origin, int sx, int sz, float cx, float cz, std::span<const float> h) override {
    TerrainPatch& p = out->emplace_back();
    // The collider's index fills the upper half and the grid's dimensions are mixed into the
    // lower; the height values take no part in the key.
    p.key = (static_cast<uint64_t>(c.id.index) << 32) ^ static_cast<uint64_t>(sx * 131 + sz) ^ static_cast<uint64_t>(h.size());
    p.origin = origin;
    p.samplesX = sx;
    p.samplesZ = sz;
    p.cellX = cx;
    p.cellZ = cz;
    p.heights.assign(h.begin(), h.end());
  }
};

}  // namespace

// Finds the batch for this kind or appends one. The reference holds only until the next call,
// since appending may move the vector's elements.
Batch& FrameBuilder::BatchFor(MeshShape shape, const std::string& texture, bool transparent) {
  for (Batch& b : batches_)
    if (b.shape == shape && b.transparent == transparent && b.texture == texture) return b;
  Batch& b = batches_.emplace_back();
  b.shape = shape;
  b.texture = texture;
  b.transparent = transparent;
  return b;
}

void FrameBuilder::SetPalette(ColourPalette p) {
  palette_ = PaletteMatrix(p);
  recolour_ = p != ColourPalette::Standard;
}

void FrameBuilder::Build(int pixelWidth, int pixelHeight) {
  view_ = {};
  // Batches stay and only their instances go, so the memory is reused from frame to frame; kinds
  // not seen this frame are left out of the ordered list below.
  for (Batch& b : batches_) b.instances.clear();
  lines_.clear();
  sprites_.clear();
  // The bounds start inside out, so the first box added replaces them, and low x still above high
  // x means nothing was added.
  boundsLo_ = {1e9f, 1e9f, 1e9f};
  boundsHi_ = {-1e9f, -1e9f, -1e9f};

  const Camera* cam = Camera::main();
  float aspect = pixelHeight > 0 ? static_cast<float>(pixelWidth) / static_cast<float>(pixelHeight) : 16.0f / 9.0f;
  if (cam) {
    SceneObject o = cam->gameObject();
    view_.present = true;
    view_.eye = o.position();
    view_.rotation = o.rotation();
    view_.view = Mat4::View(view_.eye, view_.rotation);
    if (cam->orthographic) {
      // The orthographic size is half the view's height: 5 at an aspect of 2 shows 20 units across
      // and 10 up.
      float h = cam->orthographicSize;
      view_.projection = Mat4::Ortho(-h * aspect, h * aspect, -h, h, cam->nearClipPlane, cam->farClipPlane);
    } else {
      view_.projection = Mat4::Perspective(cam->FieldOfViewAt(aspect), aspect, cam->nearClipPlane, cam->farClipPlane);
    }
    view_.viewProjection = view_.projection * view_.view;
    view_.blur = cam->blurEnabled ? std::max(0.0f, cam->blurSize) : 0.0f;
  }
  view_.sunDirection = Vec3{-0.45f, 0.8f, -0.35f}.Normalized();

  AddTerrain();
  AddMeshes();
  AddLines();
  AddParticles();
  FitShadow();

  // These pointers lead into batches_, so they are collected only after AddMeshes has appended its
  // last batch. The first pass takes opaque batches, the second see-through ones.
  ordered_.clear();
  for (int pass = 0; pass < 2; ++pass)
    for (const Batch& b : batches_)
      if (!b.instances.empty() && b.transparent == (pass == 1)) ordered_.push_back(&b);
}

void FrameBuilder::AddMeshes() {
  const bool cull = view_.present;
  for (const MeshRenderer* r : Presentation::meshRenderers()) {
    if (!r->visible) continue;
    ObjectNode* n = r->node();
    Vec3 pos = n->WorldPosition();
    Vec3 scale = n->WorldScale();
    // The largest axis counts, without its sign so that mirrored objects work too: scale (2, 1,
    // -4) gives a radius of 6.
    float radius = std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)}) * 1.5f;
    if (cull && !MaybeVisible(view_.viewProjection, pos, radius)) continue;
    boundsLo_ = {std::min(boundsLo_.x, pos.x - radius), std::min(boundsLo_.y, pos.y - radius), std::min(boundsLo_.z, pos.z - radius)};
    boundsHi_ = {std::max(boundsHi_.x, pos.x + radius), std::max(boundsHi_.y, pos.y + radius), std::max(boundsHi_.z, pos.z + radius)};

    const MeshTemplate& t = MeshTemplates::Get(r->mesh);
    float rise = std::clamp(r->rise, 0.0f, 1.0f);
    if (rise <= 0) continue;
    // A building rising out of the ground: squashed in height and sunk by the part not yet built.
    Vec3 lift{0, r->lift, 0};
    Mat4 object = Mat4::TRS(pos + lift, n->WorldRotation(), scale);
    // Multiplied on the right, the squash acts along the object's own height before its rotation
    // and scale; a rise of 0.25 leaves a quarter of the height.
    if (rise < 1) object = object * Mat4::TRS({0, 0, 0}, Quat::Identity(), {1, rise, 1});
    Mat4 turret;
    bool turned = !(r->turretRotation == Quat::Identity());
    // Moves the pivot to the origin, turns, and moves it back, so the turret spins in place rather
    // than around the object's origin.
    if (turned)
      turret = Mat4::TRS(t.turretPivot, r->turretRotation, {1, 1, 1}) * Mat4::TRS(-1.0f * t.turretPivot, Quat::Identity(), {1, 1, 1});
    const Material& mat = r->material;
    for (const MeshPart& p : t.parts) {
      Color c = Mul(p.color, mat.color);
      if (recolour_) Recolour(palette_, c);
      // Opacity is judged on the combined colour: an opaque part with a material alpha of 0.5 goes
      // to a see-through batch, so one object's parts can land in different batches.
      Batch& b = BatchFor(p.shape, mat.texture, c.a < 0.999f);
      Mat4 part = Mat4::TRS(p.position, p.rotation, p.scale);
      Mat4 m = p.turret && turned ? object * turret * part : object * part;
      Put(b.instances.emplace_back(), m, c, mat, p.glow || t.standIn);
    }
  }
}

void FrameBuilder::AddLines() {
  // Each segment is a ribbon turned to face the eye.
  for (const LineRenderer* l : Presentation::lineRenderers()) {
    if (!l->visible) continue;
    l->GetWorldPositions(scratch_);
    size_t n = scratch_.size();
    if (n < 2) continue;
    Color c = l->color;
    if (recolour_) Recolour(palette_, c);
    for (size_t i = 0; i + 1 < n; ++i) {
      Vec3 a = scratch_[i], b = scratch_[i + 1];
      // Width follows the point's index, not the distance along the line: the third of five points
      // gets the width halfway between start and end.
      float ta = static_cast<float>(i) / static_cast<float>(n - 1), tb = static_cast<float>(i + 1) / static_cast<float>(n - 1);
      float wa = l->startWidth + (l->endWidth - l->startWidth) * ta;
      float wb = l->startWidth + (l->endWidth - l->startWidth) * tb;
      Vec3 along = b - a;
      // Without a camera the ribbon is laid out to be seen from above.
      Vec3 toEye = view_.present ? (view_.eye - (a + b) * 0.5f) : Vec3::Up();
      Vec3 side = Vec3::Cross(along, toEye).Normalized();
      // A segment of no length, or one pointing straight at the eye, has no sideways direction; a
      // fixed one stands in.
      if (side.SqrMagnitude() < 0.5f) side = Vec3::Right();
      Vec3 a0 = a - side * (wa * 0.5f), a1 = a + side * (wa * 0.5f);
      Vec3 b0 = b - side * (wb * 0.5f), b1 = b + side * (wb * 0.5f);
      auto v = [&](Vec3 p) { lines_.push_back({p.x, p.y, p.z, c.r, c.g, c.b, c.a}); };
      // Two triangles share the diagonal from a0 to b1, six vertices a segment.
      v(a0); v(a1); v(b1);
      v(a0); v(b1); v(b0);
    }
  }
}

void FrameBuilder::AddParticles() {
  const float now = Time::time();
  std::vector<ParticleEmitter::Particle> alive;
  // Groups are emptied but kept, so each texture holds its place in the drawing order and its
  // memory from frame to frame.
  for (auto& g : spriteGroups_) g.second.clear();
  const Vec3 right = view_.rotation * Vec3::Right(), up = view_.rotation * Vec3::Up();
  for (const ParticleEmitter* e : Presentation::particleEmitters()) {
    e->GetAliveParticles(alive);
    if (alive.empty()) continue;
    auto group = std::find_if(spriteGroups_.begin(), spriteGroups_.end(), [e](const auto& g) { return g.first == e->texture; });
    if (group == spriteGroups_.end()) group = spriteGroups_.insert(spriteGroups_.end(), {e->texture, {}});
    std::vector<Sprite>& out = group->second;
    const bool turned = !e->texture.empty() && view_.present;
    // A lifetime of zero or less becomes 1, which keeps the division by `life` below valid.
    float life = e->startLifetime > 0 ? e->startLifetime : 1.0f;
    // A negative end size means the size does not change with age.
    float endSize = e->endSize < 0 ? e->startSize : e->endSize;
    Color s = e->startColor, f = e->endColor;
    if (recolour_) Recolour(palette_, s), Recolour(palette_, f);
    Vec3 ws = e->node()->WorldScale();
    float grow = std::max({std::fabs(ws.x), std::fabs(ws.y), std::fabs(ws.z)});
    for (const ParticleEmitter::Particle& p : alive) {
      float age = now - p.bornAt;
      float k = std::clamp(age / life, 0.0f, 1.0f);
      // The position is worked out from the age alone, with no step-by-step state. An upward speed
      // of 4 and gravity 2 put a particle 4 - 1 = 3 units up after one second, times the emitter's
      // scale.
      Vec3 at = p.position + (p.velocity * age - Vec3{0, 0.5f * e->gravity * age * age, 0}) * grow;
      // The emitter's change in size is added to the particle's own: size 1.2 with start 1 and end
      // 0.5 finishes at 0.7.
      float size = (p.size + (endSize - e->startSize) * k) * grow;
      // A particle's rotation is a heading on the ground; its texture's top points along it as
      // the camera sees that heading.
      float angle = 0;
      if (turned) {
        Vec3 heading{std::sin(p.rotation), 0, std::cos(p.rotation)};
        // The angle is measured from screen up towards screen right, so a heading along the
        // camera's right gives a quarter turn clockwise.
        angle = std::atan2(Vec3::Dot(heading, right), Vec3::Dot(heading, up));
      }
      out.push_back({at.x, at.y, at.z, size, s.r + (f.r - s.r) * k, s.g + (f.g - s.g) * k, s.b + (f.b - s.b) * k,
                     s.a + (f.a - s.a) * k, angle, {0, 0, 0}});
    }
  }
  spriteRuns_.clear();
  for (const auto& [texture, group] : spriteGroups_) {
    if (group.empty()) continue;
    // The run is recorded before its sprites are appended, while the list's size is still the
    // run's first index. Groups of 3, 0 and 5 sprites give runs (0, 3) and (3, 5).
    spriteRuns_.push_back({texture, sprites_.size(), group.size()});
    sprites_.insert(sprites_.end(), group.begin(), group.end());
  }
}

void FrameBuilder::AddTerrain() {
  terrain_.clear();
  TerrainCollect collect;
  collect.out = &terrain_;
  collect.parts = DebugDraw::kShapes;
  // The physics world's debug drawing calls HeightField above, which fills terrain_ through `out`;
  // the layer set limits it to terrain colliders.
  Physics::World().Draw(collect, LayerSet::Of(kTerrainLayer));
  for (const TerrainPatch& p : terrain_) {
    // A row of n samples spans n - 1 cells: 65 samples 2 units apart reach 128 units.
    Vec3 far = p.origin + Vec3{p.cellX * static_cast<float>(p.samplesX - 1), 0, p.cellZ * static_cast<float>(p.samplesZ - 1)};
    boundsLo_ = {std::min(boundsLo_.x, p.origin.x), std::min(boundsLo_.y, p.origin.y - 2), std::min(boundsLo_.z, p.origin.z)};
    boundsHi_ = {std::max(boundsHi_.x, far.x), std::max(boundsHi_.y, p.origin.y + 6), std::max(boundsHi_.z, far.z)};
  }
}

void FrameBuilder::FitShadow() {
  // The sun's view covers what is drawn near the ground, clipped to a square around the point
  // the camera looks at, so the shadow map's texels stay small.
  Vec3 centre{0, 0, 0};
  float half = 60;
  if (view_.present) {
    Vec3 fwd = view_.rotation * Vec3::Forward();
    // Distance along the view ray to the ground plane y = 0: an eye 20 up with a downward slope of
    // -0.5 gives 40. A level or upward view would meet it very far off or never, so it takes a
    // fixed distance.
    float t = fwd.y < -0.05f ? -view_.eye.y / fwd.y : 40.0f;
    centre = view_.eye + fwd * std::min(t, 200.0f);
    centre.y = 0;
    // The square grows with the eye's height, within limits: 20 up gives a half width of 38.
    half = std::clamp(view_.eye.y * 1.4f + 10, 20.0f, 120.0f);
  }
  if (boundsLo_.x < boundsHi_.x) {
    float bx = std::max(std::fabs(boundsLo_.x - centre.x), std::fabs(boundsHi_.x - centre.x));
    float bz = std::max(std::fabs(boundsLo_.z - centre.z), std::fabs(boundsHi_.z - centre.z));
    // The bounds can only shrink the square, down to their farthest edge from the centre plus 2,
    // so a small scene gets a finer shadow.
    half = std::min(half, std::max(bx, bz) + 2);
  }
  Vec3 sun = view_.sunDirection;
  Vec3 eye = centre + sun * 150.0f;
  Quat look = Quat::LookRotation(-1.0f * sun, Vec3::Forward());
  // The sun's eye stands 150 units from the centre and sees depths from 1 to 320, so casters on
  // the sunward side and ground beyond the centre both fit.
  view_.lightViewProjection = Mat4::Ortho(-half, half, -half, half, 1, 320) * Mat4::View(eye, look);
}

// Counts from the lists of the last Build. Three opaque and two see-through batches take 3 + 5
// calls; one terrain patch adds 2 and the unblurred final view 1, which makes 11.
int FrameBuilder::DrawCallCount() const {
  int opaque = 0;
  for (const Batch* b : ordered_)
    if (!b->transparent) ++opaque;
  int calls = opaque + static_cast<int>(ordered_.size());  // shadow pass draws the opaque batches
  calls += 2 * static_cast<int>(terrain_.size());        // shadow + main
  if (!lines_.empty()) ++calls;
  calls += static_cast<int>(spriteRuns_.size());
  calls += view_.blur > 0 ? 3 : 1;  // the view onto the screen (through two blur passes)
  return calls;
}

size_t FrameBuilder::InstanceCount() const {
  size_t n = 0;
  for (const Batch* b : ordered_) n += b->instances.size();
  return n;
}

}  // namespace plat::gl
