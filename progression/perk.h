// One perk the player can buy.
#pragma once

#include "core/orvan_item.h"

namespace orvan {

struct Perk : OrvanItem {
  void DescribeFields(FieldVisitor& v) { OrvanItem::DescribeFields(v); }
};

}  // namespace orvan
