#pragma once
// Which vector paths the batch forms (AFCCtl::GetValues, GradCtl::GetValues)
// may take. By default the best the processor has; narrowing the choice lets
// white-box tests reach the paths this processor would not take. Every path
// answers the same, bit for bit.
enum class BatchPaths { Best, UpToAvx2, Plain };
void SetBatchPaths(BatchPaths paths);
BatchPaths GetBatchPaths();
// The processor has AVX-512 (foundation) and the choice allows it.
bool BatchMayUseAvx512();
// The processor has AVX2 and the choice allows it.
bool BatchMayUseAvx2();
