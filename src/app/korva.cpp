/*
 * Hands the Korva profile to RunProgram, whose result becomes the exit status.
 */
#include "app/run_program.h"

int main(int argc, char** argv) {
    return korva::RunProgram(korva::KorvaProfile(), argc, argv);
}
