// Every host interface the component calls.
#pragma once

#include "host/component.h"
#include "host/kinds.h"
