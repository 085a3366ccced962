// The walk of one molecule through a closed cylinder (axis z, centre at the
// origin), in place in the trajectory matrix.
#ifndef DYEWALK_STEPPER_H
#define DYEWALK_STEPPER_H

#include <stdint.h>

// trajectory: 3*n floats, column k holding the normal increments of step k on
// entry and the position after step k on return. Steps that leave the
// cylinder are replaced by a new molecule entering uniformly over its
// surface. Leaves the floating-point unit in its default state.
void simulateTrajectory(float *trajectory, float x0, float y0, float z0, float sigma,
                        float radius, float length, int32_t n);

#endif
