#include "app/FenloMain.h"

int main(int argc, char **argv)
{
    return fenloMain(argc, argv);
}
