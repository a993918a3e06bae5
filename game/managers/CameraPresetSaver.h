// CameraPresetSaver: marks a camera whose placement is kept as a preset while authoring.
//
//   {"type": "Twirlo::Utilities::CameraPresetSaver"}   (no fields)
//
// It carries no fields and does nothing at run time: the authored placement lives in
// CoreConfig::CameraOffset and CoreConfig::CameraRotation, which MCamera applies.
#pragma once

#include "framework/base/MBWithLog.h"

namespace Twirlo::Utilities {

class CameraPresetSaver final : public Vantor::Utilities::MBWithLog
{
};

} // namespace Twirlo::Utilities
