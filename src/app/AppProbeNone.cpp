/*
 * Gives the shipped app an attach that leaves the app unchanged.
 */
#include "AppProbe.h"

void AppProbe::attach(QuorvelApp &) {}
