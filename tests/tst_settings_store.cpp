/*
 * Runs the shared test main on a plain QObject, without test slots.
 */
#include "TestSupport.h"
QUARRIVALE_TEST_MAIN(QObject)
