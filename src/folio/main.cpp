#include "folio/folio.h"

int main(int argc, char** argv) { return folio_main(argc, argv); }
