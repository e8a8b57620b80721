#include "measure/store/measurement_store.h"
#include "measure/store/run_loop.h"
#include "measure/store/run_span.h"

MeasurementStoreData MeasurementStore{};
RunSpanData LastRunSpan;
RunLoopData RunLoop;
