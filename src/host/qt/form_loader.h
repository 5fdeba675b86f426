// SPDX-License-Identifier: MIT
// Builds a form from saved-form data, delivering each control its saved settings.
#pragma once

#include <QWidget>

#include <map>
#include <memory>
#include <span>
#include <string>

#include "host/qt/qt_form.h"
#include "host/saved_form.h"

namespace quillmere::host::qt {

// The windowless control classes a form may place, by class name ("Quillmere.ucAniGIF").
using ControlClasses = std::map<std::string, QtContainer::ControlFactory, std::less<>>;

// What a form may hold, so that no saved form can make the process take more than its shared
// memory budget allows (kMaxElementSidePx bounds each element's size). Each is inclusive.
constexpr int kMaxNestingDepth = 32;       // frames and picture boxes inside one another
constexpr size_t kMaxFormElements = 1024;  // the form and everything on it

struct FormLoadResult {
    std::unique_ptr<Form> Window;  // null when the data could not be loaded
    std::string Error;             // why, when Window is null
};

// Creates every element in order, as a saved form is loaded: containers first, each control
// constructed on its site, then Initialize and ReadProperties with its saved settings. Positions
// and sizes are converted from twips at 15 twips per pixel; a form's size is its client size.
// The form is not shown (Form::Show shows it as saved). Fails, building nothing, for more
// elements than kMaxFormElements, an element wider or taller than kMaxElementSidePx, containers
// nested deeper than kMaxNestingDepth, a class not in classes or settings that are not a property
// bag.
FormLoadResult LoadForm(const SavedForm& saved, QtTimerLoop& loop, const ControlClasses& classes,
                        QWidget* parent = nullptr);
// Reads the data (ReadSavedForm) and loads it.
FormLoadResult LoadForm(std::span<const uint8_t> data, QtTimerLoop& loop, const ControlClasses& classes,
                        QWidget* parent = nullptr);

}  // namespace quillmere::host::qt
