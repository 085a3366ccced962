#include "pools.h"

#include "fpu.h"

RandomPool normalPool;
RandomPool uniformPool;

static PoolRequest request;

static const char kBadBlockMessage[] =
    "The host's random generator did not return 65536 real single values.";

// The size vector is stored last, filled and persistent, as the mark that
// the module is initialised. A host failure (out of memory) part-way
// through an earlier attempt can have left only the class name: it goes,
// and the initialisation runs again as on the first call. Arrays that the
// failed call had not made persistent the host has already discarded.
void initRandomPools() {
    if (request.sizeVector != nullptr) return;
    if (request.className != nullptr) {
        mxDestroyArray(request.className);
        request.className = nullptr;
    }
    normalPool = RandomPool{nullptr, 0, nullptr};
    uniformPool = RandomPool{nullptr, 0, nullptr};
    mexAtExit(releaseRandomPools);
    mxArray *const sizeVector = mxCreateDoubleMatrix(1, 2, mxREAL);
    double *size = static_cast<double *>(mxGetData(sizeVector));
    size[0] = kPoolBlockSize;
    size[1] = 1.0;
    mxArray *const className = mxCreateString("single");
    mexMakeArrayPersistent(className);
    request.className = className;
    mexMakeArrayPersistent(sizeVector);
    request.sizeVector = sizeVector;
}

// A block must be exactly what was asked for, or the pool would read past
// it: a user's own rand.m or randn.m can shadow the host's generator.
static bool isSampleBlock(const mxArray *block) {
    return block != nullptr && mxIsSingle(block) && !mxIsComplex(block) &&
           mxGetNumberOfElements(block) == static_cast<size_t>(kPoolBlockSize);
}

__attribute__((noinline, cold)) float refillPool(RandomPool *pool, const char *generator) {
    if (pool->block != nullptr) {
        mxDestroyArray(pool->block);
        pool->block = nullptr;
    }
    // The generator runs in the default state; the caller's rounding mode,
    // flags and any values it holds in x87 registers come back afterwards.
    FpuState callerState;
    saveFpuStateAndReset(&callerState);
    mxArray *args[2] = {request.sizeVector, request.className};
    mexCallMATLAB(1, &pool->block, 2, args, generator);
    if (!isSampleBlock(pool->block)) {
        if (pool->block != nullptr) mxDestroyArray(pool->block);
        pool->block = nullptr;
        restoreFpuState(&callerState);
        mexErrMsgTxt(kBadBlockMessage);
    }
    mexMakeArrayPersistent(pool->block);
    pool->data = static_cast<float *>(mxGetData(pool->block));
    restoreFpuState(&callerState);
    pool->remaining = kPoolBlockSize - 1;
    return pool->data[kPoolBlockSize - 1];
}

void releaseRandomPools() {
    resetFpuState();
    mxArray **handles[4] = {&request.sizeVector, &request.className, &normalPool.block,
                            &uniformPool.block};
    for (mxArray **h : handles) {
        if (*h != nullptr) mxDestroyArray(*h);
        *h = nullptr;
    }
}
