/*
 * Hands QuorvelMain uncalled to RunProgram, whose result becomes the exit status.
 */
#include "Quorvel.h"
#include "application.h"

int main() { return RunProgram(QuorvelMain); }
