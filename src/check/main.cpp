/*
 * Hands the arguments to check_command and exits with its result.
 */
#include "check/check.h"

int main(int argc, char** argv) { return folio::check_command(argc, argv); }
