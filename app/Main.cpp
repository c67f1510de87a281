#include "app/kovra4protoApplication.h"

// The framework's own entry: it also starts the web view's helper process
// before any application object exists.
START_JUCE_APPLICATION (kovra4protoApplication)
