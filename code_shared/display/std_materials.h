#pragma once
// The display's own material kinds.

#include "code_shared/display/depth_only_material.h"
#include "code_shared/display/heat_haze_material.h"
#include "code_shared/display/mono_color_material.h"
#include "code_shared/display/shadow_caster_material.h"
#include "code_shared/display/single_color_material.h"
#include "code_shared/display/std_material.h"
#include "code_shared/display/textured_material.h"
#include "code_shared/display/vertex_color_material.h"
