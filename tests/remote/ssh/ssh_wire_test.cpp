#include "remote/ssh/ssh_exception.h"
#include "remote/ssh/ssh_wire.h"

#include <gtest/gtest.h>

using namespace quorvane;

TEST(SshWire, placeholder) {}
