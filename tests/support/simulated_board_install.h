// Puts a simulated board of a scenario behind the device library for a test or a benchmark,
// as the program entry's choice would.
#pragma once

#include <memory>

#include "platform/driver/backend.h"
#include "platform/driver/simulated/simulated_board.h"

// The board stays owned by the device library until another backend is installed.
inline SimulatedBoard* InstallSimulatedBoard(const SimScenario& scenario) {
  auto board = std::make_unique<SimulatedBoard>(scenario);
  SimulatedBoard* raw = board.get();
  SetDriverBackend(std::move(board));
  return raw;
}
