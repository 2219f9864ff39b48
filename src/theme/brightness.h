#pragma once

namespace corvane {

enum class Brightness { light, dark };

}  // namespace corvane
