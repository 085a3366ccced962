#include "pools.h"

#include "fpu.h"

RandomPool normalPool;
RandomPool uniformPool;

static PoolRequest request;

static const char kBadBlockMessage[] =
    "The host's random generator did not return 65536 real single values.";

void initRandomPools() {
    if (request.sizeVector != nullptr) {
        // A host failure between the two creations below leaves only the
        // size vector; finish the request instead of using a null name.
        if (request.className == nullptr) {
            request.className = mxCreateString("single");
            mexMakeArrayPersistent(request.className);
        }
        return;
    }
    normalPool = RandomPool{nullptr, 0, nullptr};
    uniformPool = RandomPool{nullptr, 0, nullptr};
    mexAtExit(releaseRandomPools);
    request.sizeVector = mxCreateDoubleMatrix(1, 2, mxREAL);
    mexMakeArrayPersistent(request.sizeVector);
    request.className = mxCreateString("single");
    mexMakeArrayPersistent(request.className);
    double *size = static_cast<double *>(mxGetData(request.sizeVector));
    size[0] = kPoolBlockSize;
    size[1] = 1.0;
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
