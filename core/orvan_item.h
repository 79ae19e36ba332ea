// The base record of every catalogue item, and the resource kind.
#pragma once

#include <string>

#include "core/common.h"

namespace orvan {

struct OrvanItem {
  int ID = 0;
  std::string name;
  std::string icon;  // image handle: the path of the image asset, empty for none

  void DescribeFields(FieldVisitor& v) {
    ORV_FIELD(ID);
    ORV_FIELD(name);
    ORV_FIELD(icon);
  }
};

struct Rsc : OrvanItem {
  int value = 0;

  void DescribeFields(FieldVisitor& v) {
    OrvanItem::DescribeFields(v);
    ORV_FIELD(value);
  }
  Rsc Clone() const { return *this; }
  bool IsMatch(const Rsc& rsc) const { return rsc.ID == ID && rsc.name == name && rsc.icon == icon; }
};

}  // namespace orvan
