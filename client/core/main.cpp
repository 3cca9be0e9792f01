// VLMClient: the game client program.
#include "client/core/client.h"

int main(int argc, char** argv) {
    return client_main(argc, argv);
}
