#include "core/EnemyList.h"

#include "core/JsonHelper.h"
#include "engine/RecordJson.h"

namespace game {

SW_RECORD_DEFINE(EnemyList, list)

}  // namespace game

// The roster is read and written through JsonHelper; instantiating its wrapper here lets callers use
// JsonHelper::FromJson<EnemyList> without pulling the full JSON header into their own sources.
template std::string engine::ToJson<game::JsonHelper::Wrapper<game::EnemyList>>(
    const game::JsonHelper::Wrapper<game::EnemyList>&, bool);
template game::JsonHelper::Wrapper<game::EnemyList> engine::FromJson<game::JsonHelper::Wrapper<game::EnemyList>>(
    const std::string&);
