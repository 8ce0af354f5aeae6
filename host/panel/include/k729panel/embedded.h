// The files the demo needs, built into the program so that it runs from any
// folder: the K729 panel, its background picture and the demo flight.
#pragma once

#include "k729panel/panel_file.h"

namespace k729::panel {

extern const char kEmbeddedPanel[];        // panels/k729.panel
extern const char kEmbeddedDemoScenario[]; // scenarios/k729-demo.csv

inline constexpr char kEmbeddedPanelName[] = "panels/k729.panel";
inline constexpr char kEmbeddedDemoScenarioName[] = "scenarios/k729-demo.csv";

// The files the embedded panel names (its background picture), by the names
// it gives them; any other name is an error.
PanelFiles embeddedPanelFiles();

} // namespace k729::panel
