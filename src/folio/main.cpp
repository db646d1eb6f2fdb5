/*
 * Hands the command line to folio::convert_command, whose result becomes the exit status.
 */
#include "folio/folio.h"

int main(int argc, char** argv) { return folio::convert_command(argc, argv); }
