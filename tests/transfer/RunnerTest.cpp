#include "transfer/TransferFixture.h"
