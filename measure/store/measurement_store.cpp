/*
 * Defines the single value-initialized store that the measuring code shares.
 */
#include "measure/store/measurement_store.h"

MeasurementStoreData MeasurementStore{};
