// WorkerExecutable: the worker's executable file as a ByteSet (dimension count 1, the length,
// then the bytes), taken whole from the worker that the same build produced.
#ifdef __i386__
#define WORKER_SYMBOL _WorkerExecutable
#else
#define WORKER_SYMBOL WorkerExecutable
#endif

    .section .rdata$WorkerExecutable,"dr"
    .globl WORKER_SYMBOL
    .balign 4
WORKER_SYMBOL:
    .long 1
    .long worker_end - worker_start
worker_start:
    .incbin WORKER_FILE
worker_end:
