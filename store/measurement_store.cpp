#include "store/measurement_store.h"
#include "store/run_loop.h"
#include "store/run_span.h"

MeasurementStoreData MeasurementStore{};
RunSpanData LastRunSpan;
RunLoopData RunLoop;
