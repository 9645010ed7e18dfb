// The order class of a CDX bag (kind 5). The engine recognises CDX bags by
// their class name but does not read CDX files: an order of this class is
// a plain definition record.
#pragma once

#include "dbf/DbfIndexDefs.h"

namespace vx {

class TVxCdxOrder : public TVxDbfOrder {
  VX_CLASS(TVxCdxOrder, TVxDbfOrder)

 public:
  explicit TVxCdxOrder(TCollection* Collection = nullptr) : TVxDbfOrder(Collection) {}
};

}  // namespace vx
