// The standard-convention model is declared in its header; its calls are the
// C-convention binding's on this platform.
#include "sat/KitSATDinamico_stdcall.h"
