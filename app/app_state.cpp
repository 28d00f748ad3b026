// Storage of the shared application state.
#include "app/app_state.h"

AppState app_state;
