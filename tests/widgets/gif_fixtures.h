// SPDX-License-Identifier: MIT
// Small GIFs for the front ends' tests, built in code.
#pragma once

#include <QByteArray>
#include <QColor>

#include <optional>
#include <vector>

namespace quillmere::testing {

// Opaque frames of one colour each on a 4x2 screen, in the order of colors, each with its
// delay (hundredths of a second); a loop block with loops when it is set.
QByteArray SolidFrames(const std::vector<QColor>& colors, const std::vector<int>& delaysCs,
                       std::optional<int> loops = 0);

// Three frames: red, green and blue, 20 ms each, looping for ever.
QByteArray RedGreenBlue();

// A 4x2 screen whose one frame covers the left half red and leaves the right half transparent.
QByteArray HalfTransparent();

}  // namespace quillmere::testing
