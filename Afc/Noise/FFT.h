#pragma once
// A small in-place FFT on split real and imaginary float arrays, its 2D form
// on square arrays, and small operations on square float images (stored row
// by row, entry (r, c) at r * n + c) and on complex values.
//
// FFT(1, ...) is the forward transform scaled by 1/n:
//   X_k = (1/n) sum_j x_j e^(-2 pi i jk / n);
// any other direction is the inverse transform without scaling. n must be a
// power of two; other lengths (and n < 1 or a null array) leave the data as
// it is. x and y must not overlap. Nothing allocates per call (the twiddles
// are tabulated once, on the first call); the result is good to about 2e-7
// relative error (2-norm) up to 2^18 entries. All functions are safe on any
// thread for distinct data.
#include "NimbrelExport.h"

// Always returns 1.
NIMBREL_EXPORT short FFT(short dir, long n, float* x, float* y);
// Transforms the rows, then the columns, of the n x n arrays x (real) and y
// (imaginary); direction 1 scales by 1/n^2.
NIMBREL_EXPORT void FFT2D(short dir, long n, float* x, float* y);
// The inverse 2D transform, whatever the first argument says.
NIMBREL_EXPORT void iFFT2D(short dir, long n, float* x, float* y);
NIMBREL_EXPORT void transpose(int n, float* a);
// Swaps the quadrants of the n x n array: for even n, moves the zero
// frequency between the corner and the centre.
NIMBREL_EXPORT void fftshift(int n, float* a);
// Smallest and largest of the n x n values (both 0 when n < 1).
NIMBREL_EXPORT void minmax(int n, const float* a, double& min, double& max);
// Maps the n x n values onto [0, 1]; a constant array becomes 0.
NIMBREL_EXPORT void normalize(int n, float* a);
// Real part of the square of re[i] + i im[i].
NIMBREL_EXPORT double sqr(int i, double* re, double* im);
// Squared magnitude of re[i] + i im[i].
NIMBREL_EXPORT double nrm2(int i, double* re, double* im);
// Magnitude of re + i im.
NIMBREL_EXPORT double abs(double re, double im);
