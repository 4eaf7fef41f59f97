// A planted fault for the layer check: the model includes a header of the presentation, a
// layer above it. The check must refuse this file.
#pragma once

#include "tools/compare/present/table.h"
#include "tools/compare/text.h"
