#include "replacement/turn.h"
