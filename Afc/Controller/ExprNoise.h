#pragma once
// Gives the host's expression language its noise(x, y, z): the module's
// lattice noise3. Called once from the module's start-up.
void InstallExpressionNoise();
