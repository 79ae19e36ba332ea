// Field descriptions: a component or record lists its fields once,
//
//   void DescribeFields(plat::FieldVisitor& v) override {
//     Unit::DescribeFields(v);
//     ORV_FIELD(range);
//     ORV_FIELD(shootPoints);
//   }
//
// and that one list serves loading from data files, remapping references when a template is
// copied, and anything else that walks fields. Supported field types: bool, int, float,
// std::string, Vec2, Vec3, Quat (Euler degrees in data), Color, enumerations (int or name),
// SceneObject, Ref<T>, records (types with a DescribeFields member), std::vector of any of
// these, and std::array of them.
//
// A number field that cannot mean every value says so, and the loader refuses the rest with a
// message naming the field: ORV_FIELD_MIN(playerLife, 0), ORV_FIELD_RANGE(count, 0, 100).
#pragma once

#include <array>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/math.h"
#include "platform/scene_object.h"

namespace plat {

// Optional names for an enumeration's values in data files.
struct EnumInfo {
  const char* const* names;
  const int* values;
  int count;
  const char* NameOf(int v) const {
    for (int i = 0; i < count; ++i)
      if (values[i] == v) return names[i];
    return nullptr;
  }
};
template <class E>
struct EnumNames {
  static const EnumInfo* Get() { return nullptr; }
};
// ORV_ENUM_NAMES(_TowerType, {"Turret", "AOE", ...}, {0, 1, ...}) at namespace scope of plat users.
#define ORV_UNPAREN(...) __VA_ARGS__
#define ORV_ENUM_NAMES(E, NAMES, VALUES)                                    \
  template <>                                                             \
  struct plat::EnumNames<E> {                                             \
    static const ::plat::EnumInfo* Get() {                                \
      static const char* const n[] = ORV_UNPAREN NAMES;                   \
      static const int v[] = ORV_UNPAREN VALUES;                          \
      static const ::plat::EnumInfo info{n, v, int(sizeof(v) / sizeof(v[0]))}; \
      return &info;                                                       \
    }                                                                     \
  }

// The values a number field can mean, both ends included.
struct Bounds {
  double min;
  double max;
  bool Contains(double x) const { return x >= min && x <= max; }
};

class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;
  // `name` is null for the elements of a list.
  virtual void Bool(const char* name, bool& v) = 0;
  virtual void Int(const char* name, int& v) = 0;
  virtual void Float(const char* name, float& v) = 0;
  virtual void String(const char* name, std::string& v) = 0;
  virtual void Vector2(const char* name, Vec2& v) = 0;
  virtual void Vector3(const char* name, Vec3& v) = 0;
  virtual void Rotation(const char* name, Quat& v) = 0;
  virtual void Colour(const char* name, Color& v) = 0;
  virtual void Enum(const char* name, int& v, const EnumInfo* info) = 0;
  virtual void Object(const char* name, ObjId& id) = 0;
  virtual void ComponentRef(const char* name, Component*& ptr, ObjId& id, const ComponentType& type) = 0;
  // Numbers with the values they can mean; a visitor that does not check values takes them as
  // plain numbers.
  virtual void BoundedInt(const char* name, int& v, const Bounds&) { Int(name, v); }
  virtual void BoundedFloat(const char* name, float& v, const Bounds&) { Float(name, v); }
  // Records and lists; Begin* returns false to skip the contents (no End* call then).
  virtual bool BeginRecord(const char* name) = 0;
  virtual void EndRecord() = 0;
  // On entry `count` is the current size; a loader replaces it with the size in the data.
  virtual bool BeginList(const char* name, std::size_t& count, bool fixedSize) = 0;
  virtual void Element(std::size_t index) = 0;
  virtual void EndList() = 0;
};

// A visitor that does nothing; derive and override what you need.
class NullFieldVisitor : public FieldVisitor {
 public:
  void Bool(const char*, bool&) override {}
  void Int(const char*, int&) override {}
  void Float(const char*, float&) override {}
  void String(const char*, std::string&) override {}
  void Vector2(const char*, Vec2&) override {}
  void Vector3(const char*, Vec3&) override {}
  void Rotation(const char*, Quat&) override {}
  void Colour(const char*, Color&) override {}
  void Enum(const char*, int&, const EnumInfo*) override {}
  void Object(const char*, ObjId&) override {}
  void ComponentRef(const char*, Component*&, ObjId&, const ComponentType&) override {}
  bool BeginRecord(const char*) override { return true; }
  void EndRecord() override {}
  bool BeginList(const char*, std::size_t&, bool) override { return true; }
  void Element(std::size_t) override {}
  void EndList() override {}
};

template <class T>
concept DescribedRecord = requires(T& t, FieldVisitor& v) { t.DescribeFields(v); };

template <class T>
struct IsStdVector : std::false_type {};
template <class T, class A>
struct IsStdVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsStdArray : std::false_type {};
template <class T, std::size_t N>
struct IsStdArray<std::array<T, N>> : std::true_type {};
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};

template <class T>
void Field(FieldVisitor& v, const char* name, T& x) {
  if constexpr (std::is_same_v<T, bool>) {
    v.Bool(name, x);
  } else if constexpr (std::is_same_v<T, int>) {
    v.Int(name, x);
  } else if constexpr (std::is_same_v<T, float>) {
    v.Float(name, x);
  } else if constexpr (std::is_same_v<T, std::string>) {
    v.String(name, x);
  } else if constexpr (std::is_same_v<T, Vec2>) {
    v.Vector2(name, x);
  } else if constexpr (std::is_same_v<T, Vec3>) {
    v.Vector3(name, x);
  } else if constexpr (std::is_same_v<T, Quat>) {
    v.Rotation(name, x);
  } else if constexpr (std::is_same_v<T, Color>) {
    v.Colour(name, x);
  } else if constexpr (std::is_enum_v<T>) {
    int tmp = static_cast<int>(x);
    v.Enum(name, tmp, EnumNames<T>::Get());
    x = static_cast<T>(tmp);
  } else if constexpr (std::is_same_v<T, SceneObject>) {
    ObjId id = x.id();
    v.Object(name, id);
    x = SceneObject(id);
  } else if constexpr (IsRef<T>::value) {
    using C = std::remove_pointer_t<decltype(x.get())>;
    Component* p = x.rawPtr();
    ObjId id = x.rawId();
    v.ComponentRef(name, p, id, TypeOf<C>());
    x.rawPtr() = static_cast<C*>(p);
    x.rawId() = id;
  } else if constexpr (IsStdVector<T>::value) {
    std::size_t n = x.size();
    if (!v.BeginList(name, n, false)) return;
    x.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      v.Element(i);
      if constexpr (std::is_same_v<T, std::vector<bool>>) {
        bool b = x[i];
        Field(v, nullptr, b);
        x[i] = b;
      } else {
        Field(v, nullptr, x[i]);
      }
    }
    v.EndList();
  } else if constexpr (IsStdArray<T>::value) {
    std::size_t n = x.size();
    if (!v.BeginList(name, n, true)) return;
    for (std::size_t i = 0; i < x.size() && i < n; ++i) {
      v.Element(i);
      Field(v, nullptr, x[i]);
    }
    v.EndList();
  } else if constexpr (DescribedRecord<T>) {
    if (!v.BeginRecord(name)) return;
    x.DescribeFields(v);
    v.EndRecord();
  } else {
    static_assert(sizeof(T) == 0, "this field type cannot be described");
  }
}

// A number, or a list of numbers, that can mean only the values within `b`.
template <class T>
void Field(FieldVisitor& v, const char* name, T& x, const Bounds& b) {
  if constexpr (std::is_same_v<T, int>) {
    v.BoundedInt(name, x, b);
  } else if constexpr (std::is_same_v<T, float>) {
    v.BoundedFloat(name, x, b);
  } else if constexpr (IsStdVector<T>::value &&
                       (std::is_same_v<typename T::value_type, int> || std::is_same_v<typename T::value_type, float>)) {
    std::size_t n = x.size();
    if (!v.BeginList(name, n, false)) return;
    x.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      v.Element(i);
      Field(v, nullptr, x[i], b);
    }
    v.EndList();
  } else {
    static_assert(sizeof(T) == 0, "only numbers and lists of numbers take bounds");
  }
}

#define ORV_FIELD(member) ::plat::Field(v, #member, member)
#define ORV_FIELD_MIN(member, lo) ::plat::Field(v, #member, member, ::plat::Bounds{lo, std::numeric_limits<double>::infinity()})
#define ORV_FIELD_RANGE(member, lo, hi) ::plat::Field(v, #member, member, ::plat::Bounds{lo, hi})
#define ORV_FIELD_AS(key, member) ::plat::Field(v, key, member)

}  // namespace plat
