// Beside the planted fault: the presentation includes the model, a layer below it (allowed).
#pragma once

#include "tools/compare/model/results.h"
