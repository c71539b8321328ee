// Every resource class of the unit that the shared templates make, compiled
// once into the driver library, so that the library carries them whether or
// not a caller has used them yet.
#include "evx_drc.h"
#include "evx_mag_cmp.h"
#include "evx_sm.h"
#include "evx_tb.h"
#include "evx_wm_cnt.h"
#include "evx_xeg.h"

template class evx_common::evx_wm_cnt<q5_evx::evx_resource_base>;
template class evx_common::evx_mag_cmp<q5_evx::mag_cmp_traits>;
template class evx_common::evx_drc<q5_evx::evx_mag_cmp>;
template class evx_common::evx_sm<q5_evx::evx_resource_base, Q5EvxStateEvent>;
template class evx_common::evx_tb<q5_evx::evx_resource_base>;
template class evx_common::evx_xeg<q5_evx::evx_resource_base>;
template class evx_common::evx_oae<q5_evx::evx_xeg>;
