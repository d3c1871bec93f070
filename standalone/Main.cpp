// The standalone program's entry point.

#include "standalone/StandaloneApp.h"

START_JUCE_APPLICATION (vm_app::StandaloneApp)
