// qscope, the interactive console for energy measurement.
#include "console.h"

int main(int argc, char* argv[])
{
    return qscope::main(argc, argv);
}
