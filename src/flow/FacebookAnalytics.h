// FacebookAnalytics: the social network SDK's app events. Set up once per launch (it survives
// scene loads; the copy each reload brings destroys itself), then reports game start and level
// start, completion and failure.
#pragma once

#include "platform/core/game_object.h"

class FacebookAnalytics : public engine::Component {
public:
    static inline engine::Ref<FacebookAnalytics> instance;

    void Awake() override;
    void FacebookInit();
    void LogGame_startedEvent();
    void LogLevelStartedEvent(int levelNo);
    void LogLevelCompleteEvent(int levelNo);
    void LogLevelFailedEvent(int levelNo);

private:
    void InitCallback();
    void OnHideUnity(bool isGameShown);
};
