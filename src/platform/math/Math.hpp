#pragma once
#include "platform/math/Color.hpp"
#include "platform/math/Mat4.hpp"
#include "platform/math/Mathf.hpp"
#include "platform/math/Quat.hpp"
#include "platform/math/Rect.hpp"
#include "platform/math/SmoothDamp.hpp"
#include "platform/math/Vec.hpp"
