#include "check/check.h"

int main(int argc, char** argv) { return folio_check_main(argc, argv); }
