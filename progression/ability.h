// One ability of the player.
#pragma once

#include "core/orvan_item.h"

namespace orvan {

struct Ability : OrvanItem {
  void DescribeFields(FieldVisitor& v) { OrvanItem::DescribeFields(v); }
};

}  // namespace orvan
