// vm-worker: the analysis helper program. Everything it does lives in the vm_worker library.

#include "worker/commands/entry.h"

int main (int argc, char** argv)
{
    vm_worker::start_program (argc, argv);
}
